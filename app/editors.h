// The two animated single-line editors of the form.
#pragma once

#include <cstdint>

void readTextField(char* buffer, std::int16_t length);
void readPhoneField(char* buffer, std::int16_t length);
