import { h } from 'preact'
import type { WindowHandle } from './bridge'

export const APP_TITLE = 'Qorvi音乐社区'

export interface AppProps {
  win: Pick<WindowHandle, 'hide' | 'toggleMaximize' | 'close'>
  frameSrc: string
}

// The shell lets the user drag the frameless window by any element carrying
// this attribute; the buttons deliberately lack it so clicks reach them.
const DRAG = { 'data-vessa-drag-region': '' }

export function App({ win, frameSrc }: AppProps) {
  document.title = APP_TITLE
  // Results are left alone on purpose: a refused request should show up as an
  // unhandled rejection in the console rather than be swallowed here.
  return h('div', { class: 'box' }, [
    h('div', { class: 'head-left', ...DRAG }),
    h('div', { class: 'head-right', ...DRAG }, [
      h('span', { class: 'iconfont', onClick: () => void win.hide() }, '\ue650'),
      h('span', { class: 'iconfont', onClick: () => void win.toggleMaximize() }, '\ue651'),
      h('span', { class: 'iconfont', id: 'close', onClick: () => void win.close() }, '\ueaf2'),
    ]),
    h('iframe', { src: frameSrc, allow: 'fullscreen' }),
  ])
}
