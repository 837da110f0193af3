/*
 * Registers the component by name; its behaviour is in the header.
 */
#include "game/decor/animations_events.h"

HW_COMPONENT(AnimationsEvents);
