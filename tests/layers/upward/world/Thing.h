#pragma once

#include "host/Top.h"
