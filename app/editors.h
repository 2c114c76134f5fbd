// The two animated single-line editors of the form.
#pragma once

#include <cstdint>

// While a field waits for a key its spinner steps this often: faster than
// the display's 60 frames a second, so every display interval has a new
// picture.
constexpr unsigned spinnerStepMs = 15;

void readTextField(char* buffer, std::int16_t length);
void readPhoneField(char* buffer, std::int16_t length);
