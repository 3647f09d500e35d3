#pragma once
// Whether the download module holds back low-priority requests: while the loading screen
// tracks a download, nothing may queue behind it at low priority.

bool DownloadIsLowPriorityHeld();
