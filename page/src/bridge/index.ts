export type { VessaMetadata, VessaRequest, WindowLabel } from './globals'
export { invoke } from './invoke'
export { WindowHandle, currentWindow, type WindowCommand } from './window'
