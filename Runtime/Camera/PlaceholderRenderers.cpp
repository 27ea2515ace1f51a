#include "Runtime/Camera/PlaceholderRenderers.h"
