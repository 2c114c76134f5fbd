// The role's form and the application file.
#pragma once

void showRoleForm();
void fillApplication();
