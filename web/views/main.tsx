import '../theme/app.css';
import { mount } from './mount';

mount();
