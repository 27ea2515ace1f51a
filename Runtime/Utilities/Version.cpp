#include "Runtime/Utilities/Version.h"

namespace Velto {

const char* GetEngineName()
{
    return "Velto";
}

} // namespace Velto
