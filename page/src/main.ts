import { h, render } from 'preact'
import { App } from './app'
import { currentWindow } from './bridge'
import './style.css'

const win = currentWindow()

render(h(App, { win, frameSrc: __QORVI_FRAME_SRC__ }), document.getElementById('app')!)
