import './globals'

function drop(id: number): void {
  Reflect.deleteProperty(window, `_${id}`)
}

// The shell answers through exactly one of the two callbacks, so whichever
// fires also removes its twin; otherwise the twin would sit on window forever.
export function invoke<T = unknown>(module: string, message: unknown): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const callback = window.__VESSA__.transformCallback((value) => {
      drop(error)
      resolve(value as T)
    }, true)
    const error = window.__VESSA__.transformCallback((reason) => {
      drop(callback)
      reject(reason)
    }, true)
    try {
      window.__VESSA_IPC__({ cmd: 'vessa', callback, error, __vessaModule: module, message })
    } catch (e) {
      // No answer can come for a request that never left; surface it as a
      // rejection so click handlers are not torn down by a throw.
      drop(callback)
      drop(error)
      reject(e)
    }
  })
}
