import { beforeEach, describe, expect, it } from 'vitest'
import { invoke, WindowHandle } from '../src/bridge'
import { installShell } from './shell'

let shell: ReturnType<typeof installShell>

beforeEach(() => {
  shell = installShell('qorvi-main')
})

describe('invoke', () => {
  it('posts one request naming the module, the message and two distinct callbacks', () => {
    void invoke('Echo', { text: 'hi' })
    expect(shell.requests).toHaveLength(1)
    const [req] = shell.requests
    expect(req).toStrictEqual({
      cmd: 'vessa',
      callback: expect.any(Number),
      error: expect.any(Number),
      __vessaModule: 'Echo',
      message: { text: 'hi' },
    })
    expect(req.callback).not.toBe(req.error)
    expect(shell.callbackOn(req.callback)).toBeTypeOf('function')
    expect(shell.callbackOn(req.error)).toBeTypeOf('function')
  })

  it('resolves through the success callback and removes both callbacks', async () => {
    const pending = invoke('Window', {})
    const [req] = shell.requests
    shell.callbackOn(req.callback)!(null)
    await expect(pending).resolves.toBeNull()
    expect(shell.callbackOn(req.callback)).toBeUndefined()
    expect(shell.callbackOn(req.error)).toBeUndefined()
  })

  it('rejects through the error callback and removes both callbacks', async () => {
    const pending = invoke('Window', {})
    const [req] = shell.requests
    shell.callbackOn(req.error)!('not allowed')
    await expect(pending).rejects.toBe('not allowed')
    expect(shell.callbackOn(req.callback)).toBeUndefined()
    expect(shell.callbackOn(req.error)).toBeUndefined()
  })

  it('turns a throwing shell hook into a rejection and leaves no callbacks behind', async () => {
    const before = Object.keys(window).filter((k) => /^_\d+$/.test(k))
    ;(window as unknown as Record<string, unknown>).__VESSA_IPC__ = () => {
      throw new Error('channel closed')
    }
    let pending!: Promise<unknown>
    expect(() => {
      pending = new WindowHandle('x').close()
    }).not.toThrow()
    await expect(pending).rejects.toThrow('channel closed')
    expect(Object.keys(window).filter((k) => /^_\d+$/.test(k))).toEqual(before)
  })
})
