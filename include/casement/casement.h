// The whole layer.
#pragma once
#include "casement/types.h"
#include "casement/core.h"
#include "casement/pc.h"
#include "casement/display.h"
#include "casement/schemes.h"
#include "casement/keytable.h"
#include "casement/windows.h"
#include "casement/text.h"
#include "casement/keyboard.h"
#include "casement/forms.h"
#include "casement/filestream.h"
