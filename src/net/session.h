// Hosting and joining.
#pragma once

void CreateServer();
void ConnectToServer();
