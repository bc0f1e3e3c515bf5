#pragma once
// The screens' row readers (namespace campos) live with the datasets, where
// the layers below the framework read rows with them too.
#include "db/campos.h"
