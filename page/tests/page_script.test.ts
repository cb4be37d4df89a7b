import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import { beforeAll, describe, expect, it } from 'vitest'

// The shell's own script, placed in the page's top-level document by the native side, run here
// as the shell fills it in. Its press listeners are taken as they are registered and called in
// the order the engine would, so a row can say exactly which text a press makes the page post.

type Listener = (event: unknown) => void

const TOKEN = 'T0K3N'
// The value the shell fills in: its edge rule's band at 96 DPI (window/edge_hit_test.cpp).
const RESIZE_INSET = 5
// The community frame's origin, which the script asks the engine to connect to early.
const COMMUNITY = 'https://music.test:8443'

const posted: string[] = []
const documentPress: Listener[] = []
const windowPress: Listener[] = []

function setWindow(name: string, value: number) {
  Object.defineProperty(window, name, { value, configurable: true, writable: true })
}

beforeAll(() => {
  const source = readFileSync(join(import.meta.dirname, '../../shell/bridge/page_script.js'), 'utf8')
  const script = source
    .replaceAll('__QORVI_HANDLER__', 'qorvi')
    .replaceAll('__QORVI_TOKEN__', TOKEN)
    .replaceAll('__QORVI_ORIGIN__', JSON.stringify(location.origin))
    .replaceAll('__QORVI_RESIZE_INSET__', String(RESIZE_INSET))
    .replaceAll('__QORVI_PRECONNECT__', JSON.stringify(COMMUNITY))
    .replaceAll('__QORVI_METADATA__', '{"__windows":[{"label":"m"}],"__currentWindow":{"label":"m"}}')
  expect(script).not.toMatch(/__QORVI_\w+__/)
  ;(window as unknown as Record<string, unknown>).webkit = {
    messageHandlers: { qorvi: { postMessage: (text: string) => posted.push(text) } },
  }
  const take = (target: EventTarget, into: Listener[]) => {
    const add = target.addEventListener.bind(target)
    target.addEventListener = ((type: string, listener: Listener, options?: unknown) => {
      if (type === 'mousedown') into.push(listener)
      add(type, listener as EventListener, options as AddEventListenerOptions)
    }) as typeof target.addEventListener
  }
  take(document, documentPress)
  take(window, windowPress)
  new Function(script)()
  expect(documentPress).toHaveLength(1)
  expect(windowPress).toHaveLength(1)
})

// One primary-button press at (x, y) CSS pixels on a drag area, through the document's listener
// and then, unless it stopped the press, the window's: the texts it made the page post.
function pressOnDragArea(
  x: number,
  y: number,
  width: number,
  height: number,
  scale: number,
  screenFilled = false,
) {
  setWindow('innerWidth', width)
  setWindow('innerHeight', height)
  setWindow('outerWidth', width)
  setWindow('outerHeight', height)
  setWindow('devicePixelRatio', scale)
  const room = screenFilled ? 0 : 100
  Object.defineProperty(screen, 'availWidth', { value: width + room, configurable: true })
  Object.defineProperty(screen, 'availHeight', { value: height + room, configurable: true })
  const area = document.createElement('div')
  area.setAttribute('data-vessa-drag-region', '')
  let stopped = false
  const event = {
    target: area,
    buttons: 1,
    detail: 1,
    clientX: x,
    clientY: y,
    isTrusted: true,
    preventDefault: () => {},
    stopImmediatePropagation: () => {
      stopped = true
    },
  }
  posted.length = 0
  documentPress.forEach((listener) => listener(event))
  if (!stopped) windowPress.forEach((listener) => listener(event))
  return posted.map((text) => {
    expect(text.startsWith(TOKEN)).toBe(true)
    return text.slice(TOKEN.length)
  })
}

function outcome(texts: string[]) {
  if (texts.length === 1 && texts[0] === '__WEBVIEW_LEFT_MOUSE_DOWN__') return 'edge rule'
  if (texts.length === 1 && JSON.parse(texts[0]).message.data.cmd.type === 'startDragging') {
    return 'move'
  }
  return `unexpected: ${JSON.stringify(texts)}`
}

describe('a press on a drag area', () => {
  const W = 1520
  const H = 780
  // [x, y, scale, outcome]: the band is trunc(scale × 5) device pixels, so 5 CSS pixels at 1×
  // and 2×, 7 / 1.5 at 1.5× and 6 / 1.25 at 1.25×.
  const rows: [number, number, number, string][] = [
    [0, 0, 1, 'edge rule'], // top-left corner
    [4, 4, 1, 'edge rule'],
    [5, 5, 1, 'move'],
    [760, 0, 1, 'edge rule'], // top edge
    [760, 4, 1, 'edge rule'],
    [760, 5, 1, 'move'],
    [W - 1, 0, 1, 'edge rule'], // top-right corner
    [W - 5, 4, 1, 'edge rule'],
    [W - 6, 5, 1, 'move'],
    [4, 300, 1, 'edge rule'], // left
    [5, 300, 1, 'move'],
    [W - 5, 300, 1, 'edge rule'], // right
    [W - 6, 300, 1, 'move'],
    [760, H - 5, 1, 'edge rule'], // bottom and its corners
    [760, H - 6, 1, 'move'],
    [0, H - 1, 1, 'edge rule'],
    [W - 1, H - 1, 1, 'edge rule'],
    [0, 0, 2, 'edge rule'], // 2×: still 5 CSS pixels
    [760, 4, 2, 'edge rule'],
    [760, 5, 2, 'move'],
    [W - 1, 4, 2, 'edge rule'],
    [W - 6, 5, 2, 'move'],
    [4, 300, 2, 'edge rule'],
    [5, 300, 2, 'move'],
    [760, H - 5, 2, 'edge rule'],
    [760, H - 6, 2, 'move'],
    [760, 4.6, 1.5, 'edge rule'], // 1.5×: 7 device pixels, 4.67 CSS pixels
    [760, 4.7, 1.5, 'move'],
    [W - 4.6, 300, 1.5, 'edge rule'],
    [W - 4.7, 300, 1.5, 'move'],
    [4.75, 300, 1.25, 'edge rule'], // 1.25×: 6.25 truncates to 6 device pixels, 4.8 CSS
    [4.8, 300, 1.25, 'move'],
  ]
  it.each(rows)('at (%d, %d) and scale %d goes to: %s', (x, y, scale, expected) => {
    expect(outcome(pressOnDragArea(x, y, W, H, scale))).toBe(expected)
  })

  // Maximised, the window fills the screen's free area and has no edges to resize from.
  const maximised: [number, number, string][] = [
    [0, 0, 'move'],
    [760, 0, 'move'],
    [1919, 4, 'move'],
  ]
  it.each(maximised)('at (%d, %d) of a maximised window goes to: %s', (x, y, expected) => {
    expect(outcome(pressOnDragArea(x, y, 1920, 1080, 1, true))).toBe(expected)
  })
})

describe('the hint to connect to the community origin', () => {
  it('asks for one connection, with credentials, and nothing else', () => {
    const hints = [...document.head.querySelectorAll('link')].map((link) => [
      link.rel,
      new URL(link.href).origin,
      link.getAttribute('crossorigin'),
    ])
    expect(hints).toEqual([['preconnect', COMMUNITY, null]])
  })
})
