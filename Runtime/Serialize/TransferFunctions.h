#pragma once
// Everything a class's field list needs: the four transfer kinds, the serialize
// traits of the standard containers and of references, and the macros that
// generate a class's transfer entry points. Include it from the .cpp that
// implements a field list (VELTO_IMPLEMENT_TRANSFER), not from headers.
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TaggedObjectPointer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TransferMetaFlags.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
