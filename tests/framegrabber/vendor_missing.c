/* Stands in for an older vendor library that lacks the product-name entry point. */
void FrmGrabLocal_OpenAll(void) {}
void FrmGrab_Close(void) {}
void FrmGrab_GetId(void) {}
