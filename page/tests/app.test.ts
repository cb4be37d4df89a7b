import { h, render } from 'preact'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { App, APP_TITLE } from '../src/app'
import { currentWindow } from '../src/bridge'
import { resolveSettings } from '../settings'
import { installShell } from './shell'

const DRAG = 'data-vessa-drag-region'
const FRAME = 'https://community.example/?appver=1.0.1'

let shell: ReturnType<typeof installShell>
let root: HTMLElement

function mountApp() {
  render(h(App, { win: currentWindow(), frameSrc: FRAME }), root)
  return root.firstElementChild as HTMLElement
}

beforeEach(() => {
  shell = installShell('qorvi-main')
  document.title = 'placeholder'
  root = document.createElement('div')
  document.body.append(root)
})

afterEach(() => {
  render(null, root)
  root.remove()
})

describe('title bar and community frame', () => {
  it('lays out the box, the two drag regions and the frame in order', () => {
    const box = mountApp()
    expect(box.tagName).toBe('DIV')
    expect(box.className).toBe('box')
    const [left, right, frame] = Array.from(box.childNodes) as HTMLElement[]
    expect(box.childNodes).toHaveLength(3)

    expect(left.className).toBe('head-left')
    expect(left.getAttribute(DRAG)).toBe('')
    expect(left.childNodes).toHaveLength(0)

    expect(right.className).toBe('head-right')
    expect(right.getAttribute(DRAG)).toBe('')

    expect(frame.tagName).toBe('IFRAME')
    expect(frame.getAttribute('src')).toBe(FRAME)
    expect(frame.getAttribute('allow')).toBe('fullscreen')
    expect(frame.getAttributeNames().sort()).toEqual(['allow', 'src'])
  })

  it('puts exactly three glyph buttons in the right region with nothing between them', () => {
    const right = mountApp().querySelector('.head-right')!
    const nodes = Array.from(right.childNodes) as HTMLElement[]
    expect(nodes.map((n) => n.nodeType)).toEqual([1, 1, 1])
    expect(nodes.map((n) => n.tagName)).toEqual(['SPAN', 'SPAN', 'SPAN'])
    expect(nodes.map((n) => n.className)).toEqual(['iconfont', 'iconfont', 'iconfont'])
    expect(nodes.map((n) => n.textContent!.codePointAt(0))).toEqual([0xe650, 0xe651, 0xeaf2])
    expect(nodes.map((n) => n.textContent!.length)).toEqual([1, 1, 1])
    expect(nodes.map((n) => n.id)).toEqual(['', '', 'close'])
    expect(nodes.some((n) => n.hasAttribute(DRAG))).toBe(false)
  })

  it('names the document', () => {
    mountApp()
    expect(document.title).toBe(APP_TITLE)
    expect(APP_TITLE).toBe('Qorvi音乐社区')
  })
})

describe('window buttons', () => {
  it.each([
    [0, 'hide'],
    [1, 'toggleMaximize'],
    [2, 'close'],
  ] as const)('button %i sends one %s request for the current window', (index, type) => {
    const span = mountApp().querySelectorAll<HTMLElement>('.head-right span')[index]
    span.click()
    expect(shell.requests).toStrictEqual([
      {
        cmd: 'vessa',
        callback: expect.any(Number),
        error: expect.any(Number),
        __vessaModule: 'Window',
        message: { cmd: 'manage', data: { label: 'qorvi-main', cmd: { type } } },
      },
    ])
    expect(shell.requests[0].callback).not.toBe(shell.requests[0].error)
  })
})

describe('page script', () => {
  it('mounts into #app with the configured frame address', async () => {
    root.id = 'app'
    vi.resetModules()
    await import('../src/main')
    const frame = root.querySelector(':scope > .box > iframe')!
    expect(frame.getAttribute('src')).toBe(resolveSettings(process.env).frameSrc)
    expect(document.title).toBe(APP_TITLE)
  })
})
