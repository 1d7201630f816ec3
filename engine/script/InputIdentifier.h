#pragma once

// Input identifiers as scripts name them: IA_0..IA_3 mouse axes (1-4), IB_0..IB_7 mouse
// buttons (5-12), IK_A..IK_Z (13-38), IK_0..IK_9 (39-48), IK_F1..IK_F15 (49-63) and the
// named keys (IK_UP 64 ... IK_DELETE 93). Anything else is -1.
int ParseInputIdentifier(const char* name);
