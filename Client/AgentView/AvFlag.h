#pragma once
// Ground flags.

void AvFlagShutdown();
