#pragma once
// The cost routines live in the framework, shared with the payable titles.
#include "framework/SqlCustos.h"
