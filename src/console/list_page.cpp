/*
 * Defines the one shared listing record, which starts zeroed except for infoDisplay.
 */
#include "console/list_page.h"

ListState listState;
