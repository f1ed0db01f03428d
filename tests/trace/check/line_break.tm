q0,1,R,q0/
q0,B,R,q0//q0,1