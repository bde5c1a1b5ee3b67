// Placing an evaluated variant: the main dialog normkmd01, the whole flow of
// choosing and placing a part, and the build-and-insert step that makes the
// part's block and its tagged reference.
#pragma once

#include "db/AcDbObjectId.h"
#include "db/resbuf.h"

// Loads the main dialog's definition on the first call, unloads it on the next.
int MainDialogPrepare();
int MainDialogLoad();
int MainDialogUnload();
// 1 closed with OK; -1 cancelled, not shown, or a joint library chosen.
int MainDialogRun();
// The library, variant and value names of the last run (null past the end).
const wchar_t* MainDialogName(int list, int index);
void MainDialogFreeLists();
// The register file chosen in the host's file dialog; 1 when one was chosen.
int PickRegisterFile();
// The dialog's region of an edited part's elevation.
int RegionOfEditedZ(double z);

// The flow of choosing and placing; 0 when no register file can be opened.
int PlaceVariant();

// The insertion options of one build.
struct InsertRequest {
    int library = 0, variant = 0, view = 0, value = 0;
    int regionsOff = 0, region = 0, hidden = 0;
    int lineClass[7] = {1, 1, 1, 1, 1, 1, 1};
    int group = 1;
    int initialClass = 0;
    int editMode = 0;
    double point[3] = {-123456789.0, -123456789.0, -123456789.0};
    ads_name edited = {0, 0};
    double rotation = 0; // radians
    int assembly = 0;
};
// Builds the element list's elements into a new part block and inserts it;
// 1 when the part was placed (the new reference is the last entity).
int InsertElements(const InsertRequest& request);

// New entities may be drawn on a locked current layer, but the host's BLOCK
// leaves what lies on a locked layer out of the block. A part or joint is
// built and made a block on the current layer: for that while the layer is
// unlocked, and locked again when the guard ends.
class CurrentLayerUnlock {
public:
    CurrentLayerUnlock();
    ~CurrentLayerUnlock();
    CurrentLayerUnlock(const CurrentLayerUnlock&) = delete;
    CurrentLayerUnlock& operator=(const CurrentLayerUnlock&) = delete;

private:
    bool SetLocked(bool locked) const;
    AcDbObjectId m_layer;
};
// Insert at the origin with rotation 0 instead of asking (tests).
void InsertSetNonInteractive(int on);
// Sets a part reference's elevation (a region x 0.01) as a height in the
// current UCS, its place in the UCS's plane kept; 1 when set.
int SetPartElevation(const ads_name entity, double z);
// A part reference's height in the current UCS; 1 when read.
int GetPartElevation(const ads_name entity, double* z);
// The region and regions-off switch a part's tag records; 1 when read.
int ReadPartRegion(const ads_name entity, int* region, int* regionsOff);
// The lift a part's region gives it above the point it was placed at.
double PartLift(int region, int regionsOff);
// Gives a tagged part a new region: it goes along its own normal by the
// difference of the lifts and its tag records the region, regions on.
int ChangePartRegion(const ads_name entity, int region);

// The edited part's tag and names into the dialog settings.
int ReadPartTag(const ads_name entity);
int LocatePartEntry(const long long entity[2]);
int FindPartInRegister();
void AlertNotFound(const wchar_t* text, const wchar_t* name);

void PlacementResetForTests();
void MainDialogResetForTests();
