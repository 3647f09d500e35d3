#pragma once
// Material files: serialised material blocks read in the background. So far the device's
// per-frame poll, which has no pending file until materials are made from files.

void GrMaterialPollFiles();
