/*
 * Hands out the one SessionModes object, built on first call.
 */
#include "cvacaddb/SessionModes.h"

SessionModes& TheSessionModes() {
    static SessionModes modes;
    return modes;
}
