// The charts of the command families (editing, groups, construction,
// dimensions) that the direct-action services start: the
// frame hands the services their builders at start-up and takes them back
// at unload, so that neither family names the other.
#pragma once

void InstallEditChartHooks();
void RemoveEditChartHooks();
