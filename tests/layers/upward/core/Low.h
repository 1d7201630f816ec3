#pragma once

#include "world/Thing.h"
