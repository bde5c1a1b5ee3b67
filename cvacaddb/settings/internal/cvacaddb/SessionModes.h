// SessionModes: the switches of the module's process-wide reactor and of its
// cursor aid, one record for the process. The editor reactor and the
// coordinate input point filter read them when the host notifies them; the
// settings, the drawing access and the group system set them, so that no
// code below the module frame knows a reactor. (What one document's database
// reactor reads is that document's record: DocumentModes.)
#pragma once

struct EditorModes {
    // Off around the suite's own deep clones that are to copy no groups.
    bool deepCloneOn = true;
    // Off while the suite changes the pick-first set itself.
    bool pickfirstOn = true;
    // On around AcadDb's copies of entities (and the engine's insert of a
    // drawing): insert and object clones then copy groups too.
    bool deepCloneGroups = false;
    // Host commands give what they make the drawing scale (the start flag
    // UseCorvaneScaleForACAD, the Options tab).
    int useCorvaneScale = 0;
    // How a new group manager purges empty groups (the start flag GroupAuditMode).
    int auditGroupMode = 1;
};

struct FilterModes {
    // The cursor's coordinates next to it, the group under it in the tooltip.
    bool showCoordinates = false;
    bool showGroupNames = false;
};

struct SessionModes {
    // Start values again when the editor reactor goes (module unload, tests).
    EditorModes editor;
    // Start values again with the filter's test hook.
    FilterModes filter;
};

SessionModes& TheSessionModes();
