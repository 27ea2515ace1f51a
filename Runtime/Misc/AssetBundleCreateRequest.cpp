/*
 * Resolves the stored bundle reference each time it is asked.
 */
#include "Runtime/Misc/AssetBundleCreateRequest.h"

#include "Runtime/Misc/AssetBundle.h"

namespace Velto {

AssetBundle* AssetBundleCreateRequest::GetAssetBundle() const
{
    return m_AssetBundle;
}

} // namespace Velto
