// Replaces the global allocation functions of the test program that links it in, so that a
// test can make the next allocation fail as a full heap would.
#pragma once

void FailNextAllocation();  // the next allocation of any form gives no memory
