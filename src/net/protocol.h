// The match protocol between host and guest.
#pragma once

void server_start_match();
void HandleStrings();
void HandleServer();
