// The camera position the wireframe is seen from.  It has no orientation:
// it always looks along +y, with z up and x to the right.
#pragma once

struct CameraPosition {
    float camX;  // across the view
    float camY;  // depth: a point is in front of the camera when its y exceeds camY
    float camZ;  // height
};
