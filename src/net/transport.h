// Line transport between host and guest.
#pragma once

#include <string>

void HandleReceived();
void SendString(const std::string& line);
