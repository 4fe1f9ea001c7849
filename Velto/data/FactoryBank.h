// The built-in factory bank: the bank XML text of the product's 24 factory
// programs, carried in the program as data under the names the framework's
// plug-in core reads.
#pragma once

#include "qel/plugin/qel_factorybank.h"
