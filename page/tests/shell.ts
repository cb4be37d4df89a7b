import type { VessaRequest } from '../src/bridge'

// Stand-ins for the hooks the native shell injects, behaving as the shell's do.
export function installShell(label = 'main') {
  const requests: VessaRequest[] = []
  const w = window as unknown as Record<string, unknown>

  w.__VESSA_IPC__ = (request: VessaRequest) => {
    // Kept as handed over (not JSON round-tripped) so a stray undefined key
    // still shows up in strict comparisons.
    requests.push(request)
  }
  w.__VESSA_METADATA__ = { __windows: [{ label }], __currentWindow: { label } }
  w.__VESSA__ = {
    transformCallback(fn: (value: unknown) => void, once = false): number {
      const id = crypto.getRandomValues(new Uint32Array(1))[0]
      const prop = `_${id}`
      Object.defineProperty(window, prop, {
        configurable: true,
        writable: false,
        value: (value: unknown) => {
          if (once) Reflect.deleteProperty(window, prop)
          return fn(value)
        },
      })
      return id
    },
  }

  const callbackOn = (id: number) => w[`_${id}`] as ((value: unknown) => void) | undefined

  return { requests, callbackOn }
}
