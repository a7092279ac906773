#include "TembraOnline.h"
