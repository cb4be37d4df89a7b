// Hooks the native shell installs before any page script runs. The page only
// reads them; defining them here would shadow the real ones.

export interface WindowLabel {
  label: string
}

export interface VessaMetadata {
  __windows: WindowLabel[]
  __currentWindow: WindowLabel
}

export interface VessaRequest {
  cmd: 'vessa'
  callback: number
  error: number
  __vessaModule: string
  message: unknown
}

declare global {
  interface Window {
    __VESSA_IPC__: (request: VessaRequest) => void
    __VESSA_METADATA__: VessaMetadata
    __VESSA__: {
      transformCallback: (fn: (value: unknown) => void, once?: boolean) => number
    }
  }
}
