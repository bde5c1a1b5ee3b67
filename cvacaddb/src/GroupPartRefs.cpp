// Part references of groups and the add-on's balloons and parts lists, made
// through the mechanical companion bridge.
#include "CVMUtils.h"
#include "GroupManager.h"

int GroupManager::IsCVMAvailable(int prompt) {
    return TheCVMUtils()->IsAvailable(prompt);
}
