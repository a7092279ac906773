#include "Lv1Screen.h"
