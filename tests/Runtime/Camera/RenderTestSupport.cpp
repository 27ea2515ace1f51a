/*
 * Supplies TestRenderer's object-class implementation and a TestClassDeclaration holding its
 * DeclareClass.
 */
#include "RenderTestSupport.h"

namespace Velto::Testing {

VELTO_IMPLEMENT_OBJECT_CLASS(TestRenderer, ClassKind::Concrete)

namespace {

const TestClassDeclaration kTestRenderer(&TestRenderer::DeclareClass);

} // namespace

} // namespace Velto::Testing
