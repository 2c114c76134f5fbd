// The role's form and the application file.
#pragma once

void showRoleForm();
void fillApplication();

// Whether the last form's file is complete on disk (true when no form ran).
bool applicationOnDisk();
// When it is not: the application's text at the cursor, then one line that
// says why it is not on disk.
void showUnsavedApplication();
