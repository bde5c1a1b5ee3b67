// The editing commands' charts that the direct-action services start: the
// frame hands the services their builders at start-up and takes them back
// at unload, so that neither family names the other.
#pragma once

void InstallEditChartHooks();
void RemoveEditChartHooks();
