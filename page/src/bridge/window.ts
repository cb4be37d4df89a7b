import { invoke } from './invoke'

export type WindowCommand = 'hide' | 'toggleMaximize' | 'close'

export class WindowHandle {
  constructor(readonly label: string) {}

  private manage(type: WindowCommand): Promise<unknown> {
    return invoke('Window', { cmd: 'manage', data: { label: this.label, cmd: { type } } })
  }

  hide(): Promise<unknown> {
    return this.manage('hide')
  }

  toggleMaximize(): Promise<unknown> {
    return this.manage('toggleMaximize')
  }

  close(): Promise<unknown> {
    return this.manage('close')
  }
}

export function currentWindow(): WindowHandle {
  return new WindowHandle(window.__VESSA_METADATA__.__currentWindow.label)
}
