/* Stands in for the capture vendor's library: all four entry points. */
void FrmGrabLocal_OpenAll(void) {}
void FrmGrab_Close(void) {}
void FrmGrab_GetProductName(void) {}
void FrmGrab_GetId(void) {}
