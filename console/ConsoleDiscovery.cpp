#include "ConsoleLink.h"
