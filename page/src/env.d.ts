declare const __QORVI_FRAME_SRC__: string
