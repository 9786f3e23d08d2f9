// Ball flight and rally.
#pragma once

void HandleBall();
