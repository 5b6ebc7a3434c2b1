#include "library/exchange.h"
