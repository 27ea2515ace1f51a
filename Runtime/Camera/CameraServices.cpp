/*
 * Keeps one CameraServices record that SetCameraServices overwrites by copy; until then it holds
 * the null answers.
 */
#include "Runtime/Camera/CameraServices.h"

namespace Velto {

namespace {

CameraServices g_CameraServices;

} // namespace

void SetCameraServices(const CameraServices& services)
{
    g_CameraServices = services;
}

const CameraServices& GetCameraServices()
{
    return g_CameraServices;
}

} // namespace Velto
