/*
 * Counts the current space's entities, for tests that check what commands add.
 */
#include "EdFixture.h"

#include "ed/SelectionSets.h"

int entityCount() {
    return static_cast<int>(ed::currentSpaceEntities().size());
}
